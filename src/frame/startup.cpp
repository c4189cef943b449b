#include "startup.h"

#include "documents/new_document.h"
#include "frmparent.h"

namespace Startup {

void Load(frmParent &frame)
{
    frame.show();
    Module1::NewDocument(frame);
}

} // namespace Startup
