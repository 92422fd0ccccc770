#!/usr/bin/env bash
# Rewrites the golden frame of the first sample's repeatable run from the current build (debug, ES 3
# context, headless). Run from anywhere after a debug build; review the new image before committing it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../../.."
mkdir -p Tests/Tools/Build/Golden
ZELTA_REGENERATE_GOLDEN=1 build/debug/Tests/ZeltaTests --gtest_filter='SampleRunTest.*'
