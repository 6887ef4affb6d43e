// Draws the diagram of a FEN placement into a PNG file, for the command line's recognition tests:
//   write_diagram_png <placement> <out.png>     (placement "blank": a white picture without a board)
#include <cstdio>
#include <exception>
#include <string>

#include "problems/png_image.h"
#include "tests/problems/diagram_drawing.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: write_diagram_png <placement|blank> <out.png>\n");
        return 2;
    }
    try {
        const std::string placement = argv[1];
        const TBgraImage image = placement == "blank" ? TBgraImage{100, 80, std::vector<uint8_t>(100 * 80 * 4, 255)}
                                                      : diagram_drawing::DrawDiagram(placement);
        std::string error;
        if (!WritePngFile(argv[2], image, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
