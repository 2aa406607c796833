#pragma once

class QLabel;

namespace kit {

// The app's logo with rounded corners, `size` pixels square (object name "authLogo").
QLabel* appLogo(int size);

}  // namespace kit
