// Runs a shell command while a local server on 127.0.0.1 serves canned tablebase answers, with every "{url}" of the
// command replaced by the server's base URL; prints the command's output (standard error included), its exit code
// and the requests received: tablebase_cli_run "<command>".
// The server answers positions with a rook on c6 ("K1R5") with a win of unknown distance, all others with a win
// in 17 plies.
#include <cstdio>
#include <string>

#include <sys/wait.h>

#include "local_http_server.h"

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    TLocalHttpServer server([](const std::string& path) -> std::optional<std::string> {
        if (path.find("K1R5") != std::string::npos)
            return TLocalHttpServer::Reply(R"({"category":"win","dtm":null,"dtz":3,"moves":[]})");
        return TLocalHttpServer::Reply(
            R"({"dtz":1,"dtm":17,"category":"win","moves":[{"uci":"h7h8q","category":"loss","dtm":-16,"dtz":-2},)"
            R"({"uci":"g7f6","category":"draw","dtm":null,"dtz":0},{"uci":"g7g8","category":"win","dtm":5,"dtz":3}]})");
    });
    std::string command = argv[1];
    for (size_t at = command.find("{url}"); at != std::string::npos; at = command.find("{url}", at))
        command.replace(at, 5, server.BaseUrl());
    std::FILE* output = ::popen((command + " 2>&1").c_str(), "r");
    if (output == nullptr)
        return 2;
    char buffer[4096];
    size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof(buffer), output)) > 0)
        std::fwrite(buffer, 1, read, stdout);
    const int status = ::pclose(output);
    std::printf("exit %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    for (const std::string& path : server.Paths())
        std::printf("request %s\n", path.c_str());
    return 0;
}
