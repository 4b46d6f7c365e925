// The maker's web addresses, kept in one place. The host is a setting of
// this build: change MakerLinks::Host to the published web server.
#pragma once

namespace MakerLinks {

// Host of the maker's web site and of the published version file.
constexpr char Host[] = "www.zarnith.example";

// Home page, opened by a click on the welcome banner.
constexpr char HomePage[] = "https://www.zarnith.example/";
// Getting-started documentation of the unit (welcome pane, Help menu).
constexpr char GettingStarted[] = "https://www.zarnith.example/support/getting-started/";
// Knowledge base (welcome pane, Help menu).
constexpr char KnowledgeBase[] = "https://www.zarnith.example/support/knowledge-base/";
// Download page of new releases.
constexpr char Downloads[] = "https://www.zarnith.example/support/downloads/";
// Published version file read by the software version check.
constexpr char VersionFile[] = "https://www.zarnith.example/files/download/ZdVersion.xml";

}  // namespace MakerLinks
