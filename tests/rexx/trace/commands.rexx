/* Commands: failures shown under the normal setting, errors under E, every command under C. */
"exit 3"
"exit 127"
trace e
"exit 4"
trace c
"exit 0"
