// Version texts (PARSE VERSION, PARSE SOURCE, stored image tag).
#pragma once
extern const char nrexxVersionText[];
extern const char nrexxSystemName[];
