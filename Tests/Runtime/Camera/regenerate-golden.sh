#!/usr/bin/env bash
# Rewrites the golden images of the camera scenes from the current rendering (ES 3 context). Run from
# the repository root after a debug build; review the new images before committing them.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../../.."
mkdir -p Tests/Runtime/Camera/Golden
ZELTA_REGENERATE_GOLDEN=1 ZELTA_HEADLESS=1 build/debug/Tests/ZeltaTests --gtest_filter='GLESCameraScene.Golden*'
