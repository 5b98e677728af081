#!/bin/bash
# Installs what is missing, builds, and starts the routed counter program.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-dependencies.sh"
"$top/scripts/build.sh" >/dev/null
exec "$top/build/routed_demo/veltrane"
