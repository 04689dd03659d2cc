int main() { return 0; } // placeholder until the table tool lands
