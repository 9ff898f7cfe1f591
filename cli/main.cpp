#include <cstdio>
#include <cstring>

namespace {

const char usage[] = "Verwendung: tessarin <Befehl> [Optionen]\n";

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && (std::strcmp(argv[1], "help") == 0 || std::strcmp(argv[1], "-h") == 0
                      || std::strcmp(argv[1], "--help") == 0)) {
        std::fputs(usage, stdout);
        return 0;
    }
    std::fputs(usage, stderr);
    return 2;
}
