// Built into each control deliverable (never into the headless control
// libraries or their tests): the library's controls show their forms in Qt
// windows through IUiWindow.
#include "ui/common/UserCntrlBase.h"

#include "platform/ui/qt/QtWindowHost.h"

namespace {

const CUserCntrlBase::WindowHostRegistration kQtWindows(&ui::qt::MakeQtWindowHost);

} // namespace
