// QuillanorEntry's icon: a plate-coloured disc with a "Q".
#include "quillanorentry/app/programicon.h"

#include "resources/desktop/programicons.h"

QIcon ProgramIcon() {
    return programicons::icon(programicons::Program::QuillanorEntry);
}
