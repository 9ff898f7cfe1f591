#!/usr/bin/env bash
# Guards the test programs that link several test sources together: two sources giving a
# class or function the same name outside an anonymous namespace would make the linker
# keep one of their inline definitions for both, silently. Lists the external symbols
# that more than one of the objects defines and fails on any that names a global entity
# of the tests' own: a capitalised name outside any namespace that is not Qt's (the
# project's own live in namespace tsn, those of Qt begin with Q), or a free function.
#
# Usage: test-odr-check.sh <object>…
set -u
[ $# -ge 2 ] || exit 0

for object in "$@"; do
  nm -g -C --defined-only "$object" | sed -n "s|^[0-9a-f]* [A-Za-z] |$object\t|p"
done | awk -F '\t' '
BEGIN {
  m = split("std tsn vtable for typeinfo name guard variable VTT construction non virtual thunk to " \
    "covariant return transaction clone TLS init function wrapper reference temporary const volatile " \
    "unsigned signed int long short char bool void float double wchar_t char8_t char16_t char32_t auto " \
    "decltype operator new delete lambda unnamed anonymous namespace type true false nullptr noexcept " \
    "sizeof enum struct class union typename abi cxx11 constprop isra part cold main", kw, " ")
  for (i = 1; i <= m; i++) shared[kw[i]] = 1
}
{
  if (!(($2) in first)) { first[$2] = $1; next }
  if (first[$2] == $1 || (($2) in reported)) next
  # A global name of a test: a class (capitalised, as the project writes them; those of Qt
  # begin with Q) not preceded by "::", or a free function the symbol begins with. Other
  # lower-case words are of the standard library, which the demangler gives without "std::".
  s = $2; rest = s; own = ""; at = 0
  if (s ~ /^DW\.ref\./) next
  while (match(rest, /[A-Za-z_][A-Za-z0-9_]*/)) {
    word = substr(rest, RSTART, RLENGTH)
    before = substr(rest, 1, RSTART - 1)
    after = substr(rest, RSTART + RLENGTH, 1)
    at += RSTART - 1
    rest = substr(rest, RSTART + RLENGTH)
    leading = (at == 0 && (after == "(" || after == "<"))
    at += RLENGTH
    if (before ~ /::~?$/ || word ~ /^[Qq_]/ || (word in shared)) continue
    if (word !~ /^[A-Z]/ && !leading) continue
    own = word; break
  }
  if (own == "") next
  reported[$2] = 1
  printf "error: %s and %s both define \"%s\": give \"%s\" of one of them another name or an anonymous namespace\n", \
    first[$2], $1, $2, own > "/dev/stderr"
  failed = 1
}
END { exit failed }'
