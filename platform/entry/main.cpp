#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int);

int main() { return WinMain(nullptr, nullptr, nullptr, 10); }
