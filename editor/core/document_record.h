// The SampleDocument record's lifetime: allocation with its cache and working files, and the
// deleter that frees both.
#pragma once

#include <memory>

#include "sample_document.h"

namespace orvel::editor {

struct DocumentDeleter {
    void operator()(SampleDocument *doc) const;
};
using DocumentPtr = std::unique_ptr<SampleDocument, DocumentDeleter>;

// Allocates and fills a record and creates its temporary files; null after a message (5007 for
// memory, the store's own for the files). A sound made here (New, a clip window) gets the default
// text details; one read from a file or recovered gets its own.
DocumentPtr CreateDocument(bool newSound);
// Deletes the data and undo files and frees the cache and the record.
void DestroyDocument(SampleDocument *doc);

} // namespace orvel::editor
