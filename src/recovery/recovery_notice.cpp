#include "recovery_notice.h"
