// Help files: a help file name of the system ("orvel.hlp", "BRANTEL.HLP", with or without a
// folder) stands for an HTML page in the "help" folder beside it, named after the file in lower
// case; a context number is the page's anchor. The help texts themselves are shipped apart.
#pragma once

#include <string>

namespace orvel {

// "/opt/orvel/BRANTEL.HLP" -> "/opt/orvel/help/brantel.html".
std::string helpDocumentPath(const std::string &helpFile);

} // namespace orvel
