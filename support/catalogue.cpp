// The library's message catalogue: texts 5000 to 5074, shown by number.
#include "catalogue.h"

#include <algorithm>
#include <iterator>

namespace orvel::support {
namespace {

// One message and the number it is asked for by. The table is constant and built at compile time,
// so nothing has to be set up before the first lookup and threads can read it together. An entry
// holds no title, icon or buttons: several texts end in a question, such as 5049 and 5074, and it
// is for the code that shows them to offer an answer.
struct CatalogueEntry {
    // Must rise from entry to entry, since the lookup halves the table and does not scan it. An
    // entry put in the wrong place could be missed, or hide others, without any error at compile
    // time. Gaps are fine: 5009 is followed by 5012, and 5074 by 5100. A number used twice would
    // give only the first of its texts.
    uint16_t id;
    // Points to a string literal, which lives as long as the program, so the entry owns nothing.
    // Line breaks inside a text are part of it, and whatever shows the message has to cope with
    // both single and double ones.
    const char *text;
};

// Sorted by id.
constexpr CatalogueEntry kCatalogue[] = {
    {5000, "The system is low on memory.  Reduce the number of running applications and try again."},
    {5001, "No Data in the Clipboard."},
    {5002, "Illegal character in number."},
    {5003, "Negative FPS values are not allowed."},
    {5004, "The maximum FPS allowed is 1000.0."},
    {5005, "The minimum FPS allowed is 1.0."},
    {5006, "An unknown error occurred opening the wave device."},
    {5007, "Couldn't allocate memory for the file cache."},
    {5008, "Couldn't lock memory for play/record."},
    {5009, "The specified file could not be opened.\n\nMake sure that you have access to the specified file."},
    {5012, "Couldn't load a function library specified in the QSSOUND.INI file."},
    {5013, "Illegal function library specified in the QSSOUND.INI file."},
    {5014, "Your temporary disk is full, Ending Recording."},
    {5017, "You will have to close all copies of Orvel for the temporary directory change to take effect."},
    {5019, "This file type is unsupported."},
    {5020, "This file type is not recognized."},
    {5021, "This edit operation is larger than the Undo Buffer. You will not be able to undo it."},
    {5022, "An Error has occurred while saving the undo information.\n\nYou will not be able to undo this operation."},
    {5024, "Couldn't allocate memory for the play buffer."},
    {5025, "Either the rate, channels, or bits per sample is not supported by the selected record device."},
    {5026, "An Undo error has occurred. Check your disk space to see if it may be full."},
    {5027, "This operation can't be used on a single channel in a stereo file.\nHowever, if you want to put data from a single channel on the clipboard use the Copy command."},
    {5028, "An error occurred saving the file.  Make sure there is enough room on the drive to save this file."},
    {5029, "The record device is in use by another program.\n Correct the situation and try again."},
    {5031, "Either the rate, channels, or bits per sample is not supported by the selected play device."},
    {5032, "Can't Play! The temporary file is missing."},
    {5033, "Can't open the temporary file for recording. Check to make sure you have enough disk space."},
    {5034, "Can't open the temporary sample file. Check to make sure you have enough disk space."},
    {5035, "Can't Mix/Paste, different number of channels."},
    {5036, "Can't Mix/Paste, different number of bits per sample."},
    {5037, "Error Allocating Memory for Mix/Paste."},
    {5038, "An error occurred while reading the cut file. Check to make sure you are not low on disk space."},
    {5039, "An Error occurred creating the Temporary File. Check to make sure you have enough disk space."},
    {5040, "An Error occurred creating the Undo File. Check to make sure you have enough disk space."},
    {5041, "The rate can not be less than 2000 hz.\nPlease change the rate before continuing."},
    {5042, "The rate can not be greater than 192000 hz.\nPlease change the rate before continuing."},
    {5043, "The rate field has an illegal character.\nPlease correct the rate before continuing."},
    {5047, "There are no data windows to play.\nPlease open or create a data window."},
    {5048, "The wave output device is in use by another program.\n Correct the situation and try again."},
    {5049, "There is a large amount of wave data in the Clipboard.\nDo you want this data available to other applications after Orvel quits?"},
    {5050, "Clipboard Error:  There is no data in the Windows Clipboard."},
    {5051, "Clipboard Error:  There is no data in the Orvel Clipboard."},
    {5052, "Clipboard Error:  The clipboard contains Wave data that is not in PCM format."},
    {5053, "Clipboard Error:  The clipboard could not be locked. Make sure that you are not low on memory."},
    {5054, "Clipboard Error:  Couldn't write to the Orvel clipboard file.\nMake sure you are not out of disk space."},
    {5055, "Clipboard Error:  The clipboard could not be rendered due to low memory.\nReduce the number of running applications and try again."},
    {5056, "Clipboard Error:  The Orvel clipboard is missing.\nCheck to make sure you are not out of disk space."},
    {5057, "Clipboard Error:  Couldn't read the Orvel clipboard.\nCheck to make sure you are not out of disk space."},
    {5058, "Clipboard Error:  An unknown error has occurred during clipboard processing."},
    // No text of its own was ever given for a clipboard or source file that cannot be opened.
    {5059, "Clipboard Error:  Couldn't open the Orvel clipboard file.\nCheck to make sure you are not out of disk space."},
    {5060, "An error has occurred writing data. Check to make sure you have enough free space in the temporary directory."},
    {5061, "An error has occurred reading data. Check to make sure you have enough free space in the temporary directory."},
    {5062, "An unknown file error has occurred. Check to make sure you have enough free space in the temporary directory."},
    {5063, "An error occurred opening the copy file for extra embedded information. Your temporary directory may be full.\nSave the file as just audio data?"},
    {5064, "An error occurred reading the original file for extra embedded information. The original file may have been corrupt.\nSave the file as just audio data?"},
    {5065, "An error occurred copying the extra embedded information from the original file. Your temporary directory may be full.\nSave the file as just audio data?"},
    {5066, "An error occurred allocating memory for extra embedded information. Your system is low on memory.\n\nSave the file as just audio data?"},
    {5067, "An error occurred opening the destination file to save the extra embedded information."},
    {5068, "An error occurred reading the copy file for extra embedded information. Your temporary directory may be full."},
    {5069, "An error occurred writing extra embedded information to the destination file. The drive containing the destination file may be full."},
    {5070, "An error occurred allocating memory for extra embedded information. Your system is low on memory."},
    {5071, "An unknown error occurred saving extra embedded information.\n\nSave the file as just audio data?"},
    {5072, "An unknown error occurred saving extra embedded information."},
    {5073, "This file does not adhere to the WAVE specification for ADPCM files.\n\nWould you like Orvel to attempt to load this file?"},
    {5074, "The original file contains extra non-Audio information which can be copied to the new file.\n\nCopy the extra data?"},
    {5100, "This operation exceeds the size of the Undo Buffer. You will not be able to undo it."},
};

} // namespace

// Finds a text by binary search. The result is null for a number that is not in the table, so a
// caller with a number it is not sure of must test for that before using the pointer. The pointer
// leads to constant text that stays valid for the whole run; it must not be freed or changed.
const char *catalogueText(uint16_t id) {
    // Gives the first entry whose id is not below the one asked for, which need not be the same
    // id. For 5013 that is the entry itself; for 5010 it is 5012, the next one up. The comparison
    // takes an entry on the left and a bare number on the right, so no dummy entry has to be made
    // for the search.
    auto it = std::lower_bound(std::begin(kCatalogue), std::end(kCatalogue), id,
                               [](const CatalogueEntry &e, uint16_t v) { return e.id < v; });
    // The end has to be ruled out first, because a number above the last id, such as 5101, leaves
    // the iterator past the table where it must not be read. The second test turns away the gaps:
    // asked for 5010, the search stops at 5012, the ids differ and the result is null. Without it
    // a missing number would quietly show its neighbour's message.
    return it != std::end(kCatalogue) && it->id == id ? it->text : nullptr;
}

} // namespace orvel::support
