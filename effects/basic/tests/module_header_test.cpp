// The module interface as a C module and the host see it: the same fields at the same places.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "orvel_module.h"

// Checks that a descriptor filled in by C code reads back unchanged in C++, and that the interface
// structs keep their layout. The first test calls cModuleDescriptor, which needs C linkage to
// match its definition, and compares values. The second needs no instance, only offsetof and
// sizeof.
extern "C" SModDescriptor *cModuleDescriptor(void);

namespace {

TEST(ModuleHeader, DescriptorBuiltInCIsReadTheSameInCxx) {
    const SModDescriptor *d = cModuleDescriptor();
    ASSERT_NE(d, nullptr);
    // The signature fills its four bytes with no terminator, so it can't be compared as a string.
    EXPECT_EQ(std::memcmp(d->signature, SMOD_SIGNATURE, SMOD_SIGNATURE_SIZE), 0);
    EXPECT_STREQ(d->description, "A module written in C");
    EXPECT_EQ(d->reserved, 1);
    EXPECT_EQ(d->entryCount, 2);
    // The C side stores the descriptor's own address at run time, so the field must equal the
    // pointer returned.
    EXPECT_EQ(d->hInstance, reinterpret_cast<uintptr_t>(d));
    EXPECT_EQ(d->flags, uint32_t{SMOD_WANTS_PLAYPOS});
    EXPECT_STREQ(d->entries[0].procName, "FirstProc");
    EXPECT_EQ(d->entries[0].helpStringId, 7);
    EXPECT_EQ(d->entries[1].subItemName, std::string("Second"));
    EXPECT_EQ(d->entries[1].commandId, 0);
}

// Field order and widths are the contract between separately built binaries.
TEST(ModuleHeader, FieldsKeepTheirOrderAndWidths) {
    EXPECT_EQ(offsetof(SModDescriptor, signature), 0u);
    EXPECT_EQ(offsetof(SModDescriptor, description), 4u);
    // The description takes 80 bytes inside the struct: 4 + 80 = 84.
    EXPECT_EQ(offsetof(SModDescriptor, reserved), 84u);
    EXPECT_EQ(offsetof(SModDescriptor, entryCount), 86u);
    // From here on offsets depend on pointer size and padding, so only the order is checked.
    EXPECT_LT(offsetof(SModDescriptor, entryCount), offsetof(SModDescriptor, entries));
    EXPECT_LT(offsetof(SModDescriptor, entries), offsetof(SModDescriptor, hInstance));
    EXPECT_LT(offsetof(SModDescriptor, hInstance), offsetof(SModDescriptor, flags));
    EXPECT_EQ(sizeof(SModDescriptor::entryCount), 2u);
    EXPECT_EQ(sizeof(SModDescriptor::flags), 4u);

    EXPECT_EQ(offsetof(SModEntry, procName), 0u);
    EXPECT_LT(offsetof(SModEntry, subItemName), offsetof(SModEntry, helpStringId));
    EXPECT_LT(offsetof(SModEntry, helpStringId), offsetof(SModEntry, reserved1));
    EXPECT_LT(offsetof(SModEntry, reserved1), offsetof(SModEntry, commandId));
    EXPECT_LT(offsetof(SModEntry, commandId), offsetof(SModEntry, reserved2));
    EXPECT_EQ(sizeof(SModEntry::helpStringId), 2u);
    EXPECT_EQ(sizeof(SModEntry::reserved1), 4u);
    EXPECT_EQ(sizeof(SModEntry::commandId), 2u);
    EXPECT_EQ(sizeof(SModEntry::reserved2), 10u);
}

} // namespace
