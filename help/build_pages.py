#!/usr/bin/env python3
"""Builds the help pages: every page of pages/ (Markdown under a few header lines) becomes an
HTML page in the output folder, and topics.tsv lists them in the order of pages/contents.txt
with their titles, help contexts and index words, for the help window.

A page starts with header lines, then an empty line, then Markdown:
    title: Data Format dialog
    context: orvel.hlp 101          (as many as the page answers)
    keywords: sample size; channels (index entries, separated by ";")
Links between pages name the source page ("data_format.md"); they become .html links.
"""
import html
import os
import re
import sys

import markdown

TEMPLATE = """<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>{title}</title>
<style>
body {{ font-family: sans-serif; margin: 12px 18px; line-height: 1.4; }}
h1 {{ font-size: 150%; color: #000080; }}
h2 {{ font-size: 120%; color: #000080; }}
table {{ border-collapse: collapse; }}
th, td {{ border: 1px solid #999; padding: 2px 6px; text-align: left; vertical-align: top; }}
code {{ font-family: monospace; }}
p.nav {{ font-size: 90%; }}
</style></head>
<body>
<h1>{title}</h1>
{body}
<hr><p class="nav"><a href="orvel.html">Orvel contents</a> &middot; <a href="whats_new.html">What is new</a></p>
</body></html>
"""


class Page:
    def __init__(self, name, text):
        self.name = name
        self.title = ""
        self.contexts = []
        self.keywords = []
        head, _, self.body = text.partition("\n\n")
        for line in head.splitlines():
            key, _, value = line.partition(":")
            key, value = key.strip().lower(), value.strip()
            if key == "title":
                self.title = value
            elif key == "context":
                file, number = value.split()
                self.contexts.append((file.lower(), int(number)))
            elif key == "keywords":
                self.keywords += [k.strip() for k in value.split(";") if k.strip()]
            else:
                raise SystemExit(f"{name}: unknown header line '{line}'")
        if not self.title:
            raise SystemExit(f"{name}: no title")


def read_contents(path):
    """[(book, [page names])] in order."""
    books = []
    for line in open(path, encoding="utf-8"):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        if line.startswith("="):
            books.append((line[1:].strip(), []))
        elif not books:
            raise SystemExit(f"{path}: '{line}' before the first book")
        else:
            books[-1][1].append(line)
    return books


def to_html(page):
    body = markdown.markdown(page.body, extensions=["tables", "toc", "sane_lists", "attr_list"], output_format="html")
    body = re.sub(r'href="([A-Za-z0-9_\-]+)\.md(#[^"]*)?"', lambda m: f'href="{m.group(1)}.html{m.group(2) or ""}"', body)
    return TEMPLATE.format(title=html.escape(page.title), body=body)


def main(src, out):
    books = read_contents(os.path.join(src, "contents.txt"))
    listed = [name for _, names in books for name in names]
    present = sorted(f for f in os.listdir(src) if f.endswith(".md"))
    for name in present:
        if name not in listed:
            raise SystemExit(f"{name} is in no book of contents.txt")
    seen = {}
    os.makedirs(out, exist_ok=True)
    rows = []
    for book, names in books:
        for name in names:
            if name in seen:
                raise SystemExit(f"{name} is listed twice in contents.txt")
            with open(os.path.join(src, name), encoding="utf-8") as f:
                page = Page(name, f.read())
            seen[name] = page
            target = name[:-3] + ".html"
            with open(os.path.join(out, target), "w", encoding="utf-8") as f:
                f.write(to_html(page))
            contexts = ",".join(f"{file}:{n}" for file, n in page.contexts)
            rows.append("\t".join([book, target, page.title, contexts, ";".join(page.keywords)]))
    taken = {}
    for page in seen.values():
        for c in page.contexts:
            if c in taken:
                raise SystemExit(f"{c[0]} {c[1]} is answered by {taken[c]} and {page.name}")
            taken[c] = page.name
    with open(os.path.join(out, "topics.tsv"), "w", encoding="utf-8") as f:
        f.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
