// Windows entry: the C runtime starts the process as usual, then hands over to the application.
#include "app.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    AppEntry();
}
