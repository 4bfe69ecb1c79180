#include "app/PictureExport.h"
