// Tiny PNG files compiled into the graphics tests (made by data/make_fixtures.py).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

struct Fixture {
    const char* name;
    const std::uint8_t* data;
    std::size_t size;
};

extern const Fixture fixtures[];

inline std::vector<std::uint8_t> fixture(const char* name)
{
    for (const Fixture* f = fixtures; f->name; ++f)
        if (std::strcmp(f->name, name) == 0)
            return std::vector<std::uint8_t>(f->data, f->data + f->size);
    return {};
}
