# shellcheck shell=bash
# What the scripts that build a library from Debian's source package of the
# version installed here share. Sourced, not run.

# The source package's versions to try for the installed one, a line each:
# its own, then, where the archive no longer serves it (a security update's
# source can be gone from its pool while its binaries stay), the newest
# sources of the same upstream release.
debian_source_candidates() {
  local source=$1 installed=$2 v
  local upstream=${installed%%-*}
  echo "$installed"
  apt-cache showsrc "$source" | awk '/^Version:/ {print $2}' | sort -u -r -V | while read -r v; do
    if [ "$v" != "$installed" ] && [ "${v%%-*}" = "$upstream" ]; then echo "$v"; fi
  done
}

# Unpacks this version of the source package into WORK, or fails with what
# it unpacked removed and apt-get's words in WORK/source.log.
debian_source_get() {
  local work=$1 source=$2 version=$3
  (cd "$work" && apt-get source --only-source "$source=$version" >"$work/source.log" 2>&1) && return 0
  rm -rf "${work:?}/$source"[-_]*
  return 1
}
