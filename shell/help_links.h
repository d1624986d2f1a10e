// Where the configuration page's links "视频教程 >>", "软件主页 >>" and "联系作者 >>" lead:
// the user guide, the project's home page and its issue tracker.
#pragma once

#include "web/text.h"

namespace plexaro {

// file:// address of the guide installed beside the program (<prefix>/share/doc/plexaro),
// or of the source tree's docs/guide.html when the program runs from a build tree.
Text GuideAddress();
Text HomePageAddress();
Text IssueTrackerAddress();

}  // namespace plexaro
