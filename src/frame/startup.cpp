#include "startup.h"

#include "frmparent.h"
#include "documents/new_document.h"

namespace Startup {

void Load(frmParent &frame)
{
    frame.show();
    Module1::NewDocument(frame);
}

} // namespace Startup
