#!/bin/sh
# The strip the packages' install runs (the package preset's CMAKE_STRIP): as Debian's own
# packaging strips executables, also dropping the compilers' .comment and .note sections.
exec strip --remove-section=.comment --remove-section=.note "$@"
