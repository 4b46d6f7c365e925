// The pictures of the run-capture page and the signal views (state dots,
// capture and trigger buttons, funnel, chevron), held by the static
// library's resources, which must be registered before use.
#pragma once

namespace HalvernPanelImages {
// Registers them; cheap to call again.
void Init();
}  // namespace HalvernPanelImages
