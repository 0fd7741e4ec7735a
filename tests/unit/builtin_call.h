// Calling built-in handlers directly in tests.
#pragma once
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>
#include "builtins/table.h"
#include "host/system_functions.h"
#include "test_context.h"

using BuiltinArgs = std::vector<std::optional<std::string>>;

struct BuiltinOutcome {
    std::string value;
    int error;      // 0 when the call returned
    bool noValue;   // the handler left noValue
};

// Calls the built-in (or, with system = true, the system function) of this
// name through the table's dispatch, with the count of positions given.
inline BuiltinOutcome callNamed(InvocationContext *ctx, const char *name, const BuiltinArgs &args,
                                bool system = false) {
    StringRef refs[MAX_CALL_ARGUMENTS + 1];
    for (auto &r : refs) r = noValue;
    for (size_t i = 0; i < args.size(); i++)
        if (args[i]) refs[i] = stringFromBytes(ctx, args[i]->data(), args[i]->size());
    int32_t row = system ? findSystemFunction(name, std::strlen(name)) : findBuiltin(name, std::strlen(name));
    StringRef out = noValue;
    int32_t count = (int32_t)args.size();
    ctx->errorNumber = 0;
    int v = runRecovering(ctx, [&] {
        if (system) callSystemFunction(ctx, row, count, refs, &out);
        else callBuiltin(ctx, row, count, refs, &out);
    });
    BuiltinOutcome o{std::string(), 0, false};
    if (v != 0) {
        o.error = ctx->errorNumber ? ctx->errorNumber : -1;
        return o;
    }
    o.noValue = out.isNoValue();
    if (!o.noValue) o.value.assign(out.data(), out.length());
    // Give the storage back, as the evaluator would after the call.
    bool view = false;
    for (size_t i = 0; i < args.size(); i++)
        if (refs[i].start && out.start && out.block == refs[i].block) view = true;
    if (out.start && !view && out.block->shareCount == 0) stringRelease(ctx, out.block);
    for (size_t i = 0; i < args.size(); i++)
        if (refs[i].start && refs[i].block->shareCount == 0) stringRelease(ctx, refs[i].block);
    return o;
}

// One row of a table of built-in calls: the value expected, or the error.
struct BuiltinCase {
    const char *fn;
    BuiltinArgs args;
    std::string expect;  // ignored when error != 0
    int error;
};

inline std::string showPlain(const std::string &s) { return s; }

// Run each case on ctx; show renders arguments and values in failure messages.
inline void expectBuiltinCases(InvocationContext *ctx, const std::vector<BuiltinCase> &cases,
                               std::string (*show)(const std::string &) = showPlain) {
    for (const BuiltinCase &c : cases) {
        BuiltinOutcome o = callNamed(ctx, c.fn, c.args);
        std::string desc = c.fn;
        for (auto &a : c.args) desc += a ? " [" + show(*a) + "]" : " <omitted>";
        if (c.error) {
            EXPECT_EQ(o.error, c.error) << desc;
        } else {
            EXPECT_EQ(o.error, 0) << desc;
            EXPECT_FALSE(o.noValue) << desc;
            EXPECT_EQ(show(o.value), show(c.expect)) << desc;
        }
    }
}

inline std::string hexBytes(const char *hex) {
    std::string s;
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) {
        auto v = [](char c) { return c <= '9' ? c - '0' : (c | 32) - 'a' + 10; };
        s.push_back((char)(v(hex[i]) * 16 + v(hex[i + 1])));
    }
    return s;
}
