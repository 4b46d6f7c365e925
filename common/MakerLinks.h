// The maker's web addresses, kept in one place. The host is a setting of
// this build: change ZAR_MAKER_HOST to the published web server, and every
// address below follows.
#pragma once

#define ZAR_MAKER_HOST "www.zarnith.example"

namespace MakerLinks {

// Host of the maker's web site and of the published version file.
constexpr char Host[] = ZAR_MAKER_HOST;

// Home page, opened by a click on the welcome banner.
constexpr char HomePage[] = "https://" ZAR_MAKER_HOST "/";
// Getting-started documentation of the unit (welcome pane, Help menu).
constexpr char GettingStarted[] = "https://" ZAR_MAKER_HOST "/support/getting-started/";
// Knowledge base (welcome pane, Help menu).
constexpr char KnowledgeBase[] = "https://" ZAR_MAKER_HOST "/support/knowledge-base/";
// Download page of new releases.
constexpr char Downloads[] = "https://" ZAR_MAKER_HOST "/support/downloads/";
// Published version file read by the software version check.
constexpr char VersionFile[] = "https://" ZAR_MAKER_HOST "/files/download/ZdVersion.xml";

}  // namespace MakerLinks

#undef ZAR_MAKER_HOST
