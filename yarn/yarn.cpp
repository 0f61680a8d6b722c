// yarn: a small POSIX thread library (locks with a waitable value, launch and join, fatal failure).
#include "yarn.h"
