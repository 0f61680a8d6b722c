// mojisift: text-encoding forensics. Wiring only: start-up, hand-over to an input path, exit.
int main() { return 0; }
