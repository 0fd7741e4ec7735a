// Running a program: its image, variables and environment, and the top-level
// routine call.
#include "exec/routines.h"
#include <cstdio>
#include <cstring>
#include "context/context.h"
#include "platform/process.h"
#include "platform/version.h"
#include "arith/arith.h"
#include "builtins/system_builtins.h"
#include "eval/expression.h"
#include "eval/integer_plans.h"
#include "eval/varpool.h"
#include "exec/conditions.h"
#include "exec/session.h"
#include "host/exits.h"
#include "translate/image.h"
#include "translate/loader.h"
#include "trace/trace.h"

static void buildSourceString(InvocationContext *ctx, int32_t callType) {
    static const char *const words[3] = {"COMMAND", "SUBROUTINE", "FUNCTION"};
    const char *word = words[callType >= 0 && callType <= 2 ? callType : 0];
    size_t n = std::strlen(ctx->programName);
    size_t system = std::strlen(nrexxSystemName);
    StringRef s = stringAlloc(ctx, system + 1 + std::strlen(word) + 1 + n);
    char *p = s.start;
    std::memcpy(p, nrexxSystemName, system);
    p += system;
    *p++ = ' ';
    std::memcpy(p, word, std::strlen(word));
    p += std::strlen(word);
    *p++ = ' ';
    std::memcpy(p, ctx->programName, n);
    stringShare(s);
    ctx->p.sourceString = s;
}

// What a nested external program saves of its caller, with its own work areas.
struct ProgramSave {
    RoutineState r;
    ProgramState p;
    char programName[sizeof(((InvocationContext *)nullptr)->programName)];
    StringRef operandStack[27];
    int32_t operatorStack[27];
    alignas(8) uint8_t spareArgumentArea[sizeof(((InvocationContext *)nullptr)->spareArgumentArea)];
};

static void runOneProgram(InvocationContext *ctx, const char *programName, int32_t argCount, StringRef *args,
                          StringRef *result, int32_t callType, bool nested) {
    *result = noValue;
    // An external REXX program runs in this context with its own image,
    // variables and settings; all traps start OFF.
    ProgramSave *const save = nested ? (ProgramSave *)contextAlloc(ctx, sizeof(ProgramSave)) : nullptr;
    if (nested) {
        // Recorded like an error of the program itself, so that the caller
        // restores its own state before raising it.
        if (!save) {
            ctx->errorNumber = 5;
            return;
        }
        save->r = ctx->r;
        save->p = ctx->p;
        std::memcpy(save->programName, ctx->programName, sizeof save->programName);
        for (int c = 1; c <= 6; c++) ctx->r.conditionTraps[c] = TrapEntry{noValue, 0, 0, 0, 0};
        ctx->r.currentCondition = ConditionInfo{noValue, 0, 0, 0};
        ctx->r.callerVariables = nullptr;
        // The caller's variable tables stay with the caller: a program that
        // fails before its own are made must not free them at its end.
        ctx->p.variableSlots = nullptr;
        ctx->p.literalValues = nullptr;
        ctx->p.variableIndex = nullptr;
        ctx->p.integerPlans = nullptr;
        ctx->p.levelVariables = nullptr;
        std::snprintf(ctx->programName, sizeof ctx->programName, "%s", programName);
        setEvaluationAreas(ctx, save->operandStack, save->operatorStack, save->spareArgumentArea);
    } else {
        setEvaluationAreas(ctx, ctx->operandStackArea, ctx->operatorStackArea, ctx->spareArgumentArea);
        ctx->r.nestingDepth = 0;
        ctx->spareActivations = nullptr;
    }
    // The program's settings are its own (a nested program's caller has all
    // of its state in the save).
    ctx->r.activation = nullptr;
    ctx->r.settingsShared = 0;
    ctx->r.conditionDispatch = 1;
    ctx->p.setlocalSaved = nullptr;
    for (RoutineShape &shape : ctx->p.routineShapes) shape = RoutineShape{};
    for (ReturnShape &shape : ctx->p.returnShapes) shape = ReturnShape{};
    ctx->r.procedureLevel = 1;
    ctx->r.activeArgumentBlocks = nullptr;
    ctx->r.exmodeActive = 0;
    ctx->r.etmode = 0;
    ctx->r.numericFuzz = 0;
    ctx->r.numericForm = 0;
    setNumericDigits(ctx, 9);
    ctx->r.elapsedClockStart = DateTimeSnapshot{};
    ctx->r.clauseTimeStamp = 0;
    ctx->r.currentEnvironment = ctx->initialEnvironment;
    ctx->r.previousEnvironment = ctx->initialEnvironment;
    stringShare(ctx->initialEnvironment);
    stringShare(ctx->initialEnvironment);
    ctx->r.traceIndent = -1;
    ctx->r.routineBaseIndent = -1;
    ctx->r.image = RunningImage{nullptr, nullptr};
    ctx->r.loopStack = nullptr;
    ctx->r.pendingConditions = nullptr;
    ctx->r.traceSetting = initialTraceSetting();
    if (!nested) sessionProgramStarts(ctx);
    ctx->r.routineArgumentCount = argCount;
    ctx->r.routineArguments = args;
    ctx->resultValue = noValue;

    RecoveryPoint *outer = ctx->r.recoveryPoint;
    RecoveryPoint point;
    ctx->r.recoveryPoint = &point;
    if (setRecovery(point) == 0) {
        if (programName) {
            ProgramImage *image = (ProgramImage *)contextAlloc(ctx, sizeof(ProgramImage));
            if (!image) raiseError(ctx, 5);
            *image = ProgramImage{};
            obtainImage(ctx, programName, image);
        }
        ctx->r.image = ctx->p.mainImage;
        poolStartProgram(ctx);
        buildSourceString(ctx, callType);
        runInitExit(ctx);
        ctx->clausesSinceEntry = 1;
        StringRef r;
        callRoutine(ctx, cellAt(ctx->p.mainImage.tokens, 1), &r, 1, callType, argCount, args);
        if (ctx->errorNumber) r = noValue;
        // The program's variables go now: the result must not be one of them.
        if (r.start && r.block->shareCount != 0) r = stringCopy(ctx, r);
        *result = r;
        stringUnshare(ctx, ctx->p.sourceString);
        ctx->p.sourceString = noValue;
    }
    ctx->r.recoveryPoint = outer;
    setlocalEndProgram(ctx);
    if (ctx->p.variableSlots) poolEndProgram(ctx);
    releaseIntegerPlans(ctx);
    if (nested) {
        int32_t digits = ctx->r.numericDigits;
        ctx->r = save->r;
        ctx->p = save->p;
        std::memcpy(ctx->programName, save->programName, sizeof save->programName);
        if (digits != ctx->r.numericDigits) setNumericDigits(ctx, ctx->r.numericDigits);
        contextFree(ctx, save);
    } else {
        releaseCallCaches(ctx);
        emptyFreeStringBlocks(ctx);
    }
}

void runProgram(InvocationContext *ctx, const char *programName, int32_t argCount,
                StringRef *args, StringRef *result, int32_t callType, int topLevel) {
    runOneProgram(ctx, programName, argCount, args, result, callType, !topLevel);
}

void runPreparedProgram(InvocationContext *ctx, int32_t argCount, StringRef *args, StringRef *result,
                        int32_t callType) {
    runOneProgram(ctx, nullptr, argCount, args, result, callType, false);
}
