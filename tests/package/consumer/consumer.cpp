// Uses the installed engine from outside the source tree.
#include <iostream>

#include <platform/core/ErrorNumbers.h>

int main() {
    std::cout << zp::failures::overflow().messageText() << '\n';
    return 0;
}
