#!/usr/bin/env bash
# The extended dialect switch: each construct is refused with its error
# number without the switch and accepted with it (nrexx -x, NREXX_OPTIONS,
# OPTIONS 'EXTENDED' first); an image stored under one setting is never run
# under the other.
set -u
nrexx=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# source | error number without the switch | output with it
cases=(
  '#=1; say #'                                        '13' '1'
  '@.=0; @.3=7; say @.3 @.2'                          '13' '7 0'
  '$x="d"; say $x'                                    '13' 'd'
  'x =; say length(x)'                                '33' '0'
  'n=5; n+=2; n*=3; n-=1; n//=7; say n'               '35' '6'
  'n=2; n**=3; n%=3; say n; s="a"; s||="b"; say s'   '35' '2
ab'
  'n=7; n/=2; say n'                                  '35' '3.5'
  'say 1 -- a comment'                                '' '1'
  'a="x"; b.1="y"; upper a b.1; say a b.1'           '' 'X Y'
  'say changestr("a","banana","o") countstr("a","banana")' '43' 'bonono 3'
  'say lower("ABC") upper("abc", 2)'                  '43' 'abc aBC'
  'say justify("The blue sky", 14)"|"'                '43' 'The  blue  sky|'
  'say date("S", "1 Jan 2000")'                       '40' '20000101'
  'say time("M", "01:30:00")'                         '40' '90'
  's="K=V"; parse lower var s k "=" v; say k v'       '25' 'k v'
  's="aXb"; parse caseless var s p "x" q; say p q'    '25' 'a b'
  'call f 1; exit; f: procedure; arg n; if n < 300 then call f n+1; else say n; return' '11' '300'
  '#a=1; say symbol("#a") symbol("@.x") value("#a")'  '13' 'VAR LIT 1'
)
for ((k = 0; k < ${#cases[@]}; k += 3)); do
  src=${cases[k]} err=${cases[k+1]} want=${cases[k+2]}
  # Without the switch: the error named (for "--", the old meaning).
  got=$(cd "$work" && "$nrexx" -e "$src" 2>"$work/err")
  rc=$?
  if [[ -n $err ]]; then
    [[ $rc == "$err" ]] || fail "standard '$src' exited $rc, expected error $err"
  fi
  for how in opt env first; do
    case $how in
      opt) got=$(cd "$work" && "$nrexx" -x -e "$src" 2>"$work/err") ;;
      env) got=$(cd "$work" && NREXX_OPTIONS='trace EXTENDED' "$nrexx" -e "$src" 2>"$work/err") ;;
      first) got=$(cd "$work" && "$nrexx" -e "options 'EXTENDED'; $src" 2>"$work/err") ;;
    esac
    rc=$?
    [[ $rc == 0 && $got == "$want" ]] || fail "extended ($how) '$src' gave rc $rc '$got', expected '$want': $(cat "$work/err")"
  done
done

# "--" keeps its meaning without the switch.
got=$("$nrexx" -e 'say 5 --3')
[[ $got == 8 ]] || fail "standard 5 --3 gave '$got'"
# OPTIONS 'EXTENDED' counts only as the first clause.
"$nrexx" -e "say 1; options 'EXTENDED'; #=1" >/dev/null 2>&1
[[ $? == 13 ]] || fail "OPTIONS 'EXTENDED' after the first clause took effect"
# Names given as strings follow the setting too.
got=$("$nrexx" -e 'say symbol("#a")')
[[ $got == BAD ]] || fail "standard SYMBOL('#a') gave '$got'"
# PARSE VERSION says when the switch is on.
got=$("$nrexx" -x -e 'parse version v; say word(v, words(v))')
[[ $got == EXTENDED ]] || fail "PARSE VERSION under the switch: '$got'"
got=$("$nrexx" -e 'parse version v; say words(v)')
[[ $got == 5 ]] || fail "PARSE VERSION without the switch: '$got' words"
# Deep recursion ends in error 11 at the C stack's limit, never a crash.
"$nrexx" -x -e 'call f; exit; f: call f' >/dev/null 2>"$work/err"
rc=$?
[[ $rc == 11 ]] || fail "unbounded recursion exited $rc"
grep -q REX0011E "$work/err" || fail "unbounded recursion: no error 11 message"

# An image stored under one setting is translated again under the other.
cat > "$work/prog.rexx" <<'REXX'
say 'ran' #
REXX
got=$(cd "$work" && "$nrexx" -x prog.rexx 2>&1)
[[ $got == 'ran #' ]] || fail "stored program under -x: '$got'"
(cd "$work" && "$nrexx" prog.rexx >/dev/null 2>&1)
[[ $? == 13 ]] || fail "image made under -x ran without the switch"
got=$(cd "$work" && "$nrexx" -x prog.rexx 2>&1)
[[ $got == 'ran #' ]] || fail "stored program under -x again: '$got'"

exit $failed
