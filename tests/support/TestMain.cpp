// The main() of every test program: runs the registered test named by the first argument.
namespace tsn::test {
int runRegisteredTest(int argc, char **argv);
}

int main(int argc, char **argv) { return tsn::test::runRegisteredTest(argc, argv); }
