#include "app/ParamFile.h"
