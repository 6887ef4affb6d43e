// Runs "oskavell-cli tablebase" against a local server on 127.0.0.1 that serves one canned answer, and passes on
// the command's output and exit code: tablebase_cli_run <oskavell-cli> <FEN>.
#include <cstdio>
#include <string>

#include <sys/wait.h>

#include "local_http_server.h"

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    TLocalHttpServer server([](const std::string&) -> std::optional<std::string> {
        return TLocalHttpServer::Reply(
            R"({"dtz":1,"dtm":17,"category":"win","moves":[{"uci":"h7h8q","category":"loss","dtm":-16,"dtz":-2},)"
            R"({"uci":"g7f6","category":"draw","dtm":null,"dtz":0},{"uci":"g7g8","category":"win","dtm":5,"dtz":3}]})");
    });
    const std::string command = std::string("\"") + argv[1] + "\" tablebase \"" + argv[2] + "\" --url " +
                                server.BaseUrl() + " 2>&1";
    std::FILE* output = ::popen(command.c_str(), "r");
    if (output == nullptr)
        return 2;
    char buffer[4096];
    size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof(buffer), output)) > 0)
        std::fwrite(buffer, 1, read, stdout);
    const int status = ::pclose(output);
    std::printf("exit %d\nrequest %s\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                server.Paths().empty() ? "none" : server.Paths().back().c_str());
    return 0;
}
