#pragma once

class QWidget;

namespace auth_home {

// The first page of the signed-in role: the sales counter for a cashier, else the shell.
QWidget* homeForRole();

}  // namespace auth_home
