#!/bin/sh
# Gives a program of several tests each test's name: a hard link beside it, replaced on
# every build, since the linker writes the program anew.
# Usage: link-test-names.sh <program> <name>…
set -e
program=$1
shift
dir=$(dirname "$program")
for name in "$@"; do
  ln -f "$program" "$dir/$name"
done
