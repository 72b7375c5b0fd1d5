// In-memory dialog templates: the platform's byte-packed 16-bit format, built one call at a time.
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <vector>

#include "labelctl.h"

namespace {

// Builds a dialog template as a growing byte vector behind an opaque handle. The header call
// writes the fixed fields and strings and registers the block as live, item calls append records,
// and the end call stores their number in the header. Callers then read the bytes through the lock
// call and give the block back with the free call. The functions that take a handle first look it
// up among the live blocks, and a failed append destroys the block, so its handle is refused from
// then on.
struct TemplateBlock {
    std::vector<uint8_t> bytes;
    int items = 0;
};

constexpr size_t kCountOffset = 4; // the item-count byte follows the 32-bit style
constexpr int kMaxItems = 255;     // the count is one byte

// Live templates, so that a stale or foreign handle is refused instead of followed.
std::mutex liveLock;
// Guarded by liveLock. A block is in here from its creation until release().
std::set<TemplateBlock *> live;

TemplateBlock *lookup(DLGTEMPLATEHANDLE h) {
    std::lock_guard guard(liveLock);
    // The handle is only compared as an address here; it is not followed unless the set holds it.
    auto *block = reinterpret_cast<TemplateBlock *>(h);
    return live.count(block) ? block : nullptr;
}

void release(TemplateBlock *block) {
    {
        std::lock_guard guard(liveLock);
        // Taken out before the delete, so that no lookup can return a block already destroyed.
        live.erase(block);
    }
    delete block;
}

void put8(std::vector<uint8_t> &b, uint8_t v) { b.push_back(v); }
// Low byte first: 0x1234 is stored as 34 12. put32 builds on this, low half first.
void put16(std::vector<uint8_t> &b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t> &b, uint32_t v) {
    put16(b, static_cast<uint16_t>(v));
    put16(b, static_cast<uint16_t>(v >> 16));
}
// A null pointer is written like an empty string, as the terminating zero alone.
void putString(std::vector<uint8_t> &b, const char *s) {
    if (s)
        while (*s)
            b.push_back(static_cast<uint8_t>(*s++));
    b.push_back(0);
}

struct KindEntry {
    uint8_t classCode;
    uint32_t style;
};

// Item kinds: what a caller gets when it passes class code 0 and a kind number.
KindEntry itemKind(uint32_t kind) {
    // The position in the table is the kind number, so entries must keep their order: kind 0 is a
    // button, kind 5 an edit field. Numbers from 21 up get the plain static entry below.
    static const KindEntry kinds[] = {
        {DLGCLASS_BUTTON, 0x50010002},    {DLGCLASS_STATIC, 0x50000003},    {DLGCLASS_STATIC, 0x50000004},
        {DLGCLASS_STATIC, 0x50000007},    {DLGCLASS_STATIC, 0x50000000},    {DLGCLASS_EDIT, 0x50B101C4},
        {DLGCLASS_LISTBOX, 0x50A00003},   {DLGCLASS_SCROLLBAR, 0x50000001}, {DLGCLASS_SCROLLBAR, 0x50000000},
        {DLGCLASS_BUTTON, 0x50010007},    {DLGCLASS_BUTTON, 0x50010000},    {DLGCLASS_BUTTON, 0x50010004},
        {DLGCLASS_BUTTON, 0x50010001},    {DLGCLASS_BUTTON, 0x50010022},    {DLGCLASS_BUTTON, 0x50010006},
        {DLGCLASS_EDIT, 0x50810005},      {DLGCLASS_EDIT, 0x50810006},      {DLGCLASS_EDIT, 0x50810000},
        {DLGCLASS_LISTBOX, 0x50A00001},   {DLGCLASS_STATIC, 0x50000001},    {DLGCLASS_STATIC, 0x50000002},
    };
    if (kind < std::size(kinds))
        return kinds[kind];
    return {DLGCLASS_STATIC, 0x50000000};
}

} // namespace

// The unnamed second argument is ignored. Returns 0 when memory runs out.
DLGTEMPLATEHANDLE CREATEDIALOGHEADER(uint32_t style, uint16_t, int16_t x, int16_t y, int16_t cx, int16_t cy,
                                     const char *menuName, const char *className, const char *caption) {
    try {
        auto block = std::make_unique<TemplateBlock>();
        auto &b = block->bytes;
        put32(b, style);
        // Holds the place of the item count, which ENDDIALOGHEADER overwrites.
        put8(b, 1);
        put16(b, static_cast<uint16_t>(x));
        put16(b, static_cast<uint16_t>(y));
        put16(b, static_cast<uint16_t>(cx));
        put16(b, static_cast<uint16_t>(cy));
        putString(b, menuName);
        putString(b, className);
        putString(b, caption);
        std::lock_guard guard(liveLock);
        // The insertion may throw, so the unique_ptr gives up ownership only after it; until then
        // a failure frees the block.
        live.insert(block.get());
        return reinterpret_cast<DLGTEMPLATEHANDLE>(block.release());
    } catch (const std::bad_alloc &) {
        return 0;
    }
}

int16_t CREATEDIALOGITEM(DLGTEMPLATEHANDLE tmpl, uint16_t id, uint32_t styleOrKind, uint16_t classCode, int16_t x,
                         int16_t y, int16_t cx, int16_t cy, const char *text, uint8_t extraCount) {
    TemplateBlock *block = lookup(tmpl);
    if (!block)
        return 0;
    if (block->items >= kMaxItems) {
        // The 256th item destroys the whole template, not just the call; the caller's handle is
        // dead afterwards.
        release(block);
        return 0;
    }
    KindEntry entry{static_cast<uint8_t>(classCode), styleOrKind};
    // With class code 0 the style argument is a kind number, and the table supplies both class and
    // style.
    if (classCode == 0)
        entry = itemKind(styleOrKind);
    try {
        auto &b = block->bytes;
        put16(b, static_cast<uint16_t>(x));
        put16(b, static_cast<uint16_t>(y));
        put16(b, static_cast<uint16_t>(cx));
        put16(b, static_cast<uint16_t>(cy));
        put16(b, id);
        put32(b, entry.style);
        put8(b, entry.classCode);
        putString(b, text);
        put8(b, extraCount);
    } catch (const std::bad_alloc &) {
        // Part of the item may already be written, so the block is dropped rather than left with a
        // broken record.
        release(block);
        return 0;
    }
    ++block->items;
    return 1;
}

int16_t ENDDIALOGHEADER(DLGTEMPLATEHANDLE tmpl) {
    TemplateBlock *block = lookup(tmpl);
    if (!block)
        return 0;
    // The header is always longer than this offset, so the byte exists even without items. Items
    // added later are not counted until this is called again.
    block->bytes[kCountOffset] = static_cast<uint8_t>(block->items);
    return 1;
}

const uint8_t *LOCKDIALOGTEMPLATE(DLGTEMPLATEHANDLE tmpl, uint32_t *size) {
    TemplateBlock *block = lookup(tmpl);
    if (size)
        *size = block ? static_cast<uint32_t>(block->bytes.size()) : 0;
    // The pointer leads straight into the vector. Adding an item may move the bytes, so take it
    // after the last item and drop it before the template is freed.
    return block ? block->bytes.data() : nullptr;
}

void FREEDIALOGTEMPLATE(DLGTEMPLATEHANDLE tmpl) {
    // An unknown handle, zero included, is ignored.
    if (TemplateBlock *block = lookup(tmpl))
        release(block);
}
