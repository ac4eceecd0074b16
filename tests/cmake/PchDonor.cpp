// SPDX-License-Identifier: MIT
// The program that precompiles the headers the GoogleTest programs share; it runs nothing.
int main() { return 0; }
