#!/usr/bin/env nrexx
say 'two'
signal there
there: say sigl
