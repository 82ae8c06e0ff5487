#include "link/link_settings.h"

namespace vx::link {

LinkSettings& Settings() {
  static LinkSettings settings;
  return settings;
}

}  // namespace vx::link
