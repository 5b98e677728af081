#!/bin/bash
# Installs what is missing, builds, and starts the routed counter program.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-dependencies.sh"
"$top/scripts/build.sh" >/dev/null
if [ -x "$top/build/routed_demo/veltrane" ]; then
  exec "$top/build/routed_demo/veltrane"
fi
echo "veltrane is not built yet; the library and its tests are." >&2
exit 1
