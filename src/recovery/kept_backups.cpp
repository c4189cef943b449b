#include "kept_backups.h"
