// Variable pool (first landing: interface stubs).
#include "eval/varpool.h"
#include "api/context.h"
#include "exec/conditions.h"

void poolStartProgram(InvocationContext *ctx) { ctx->r.procedureLevel = 1; }
void poolEndProgram(InvocationContext *ctx) {}
StringRef fetchVariable(InvocationContext *ctx, bool *hadValue) { *hadValue = false; return emptyString; }
void assignVariable(InvocationContext *ctx, StringRef value) {}
void dropVariable(InvocationContext *ctx) {}
void exposeVariable(InvocationContext *ctx) {}
const uint8_t *skipVariableReference(const uint8_t *cell) { return cell + 6; }
bool sameVariableReference(const uint8_t *a, const uint8_t *b) { return false; }
bool isVariableReferenceCode(int code) { return code >= 90 && code <= 95; }
void assignSlot(InvocationContext *ctx, int32_t slot, StringRef value) {}
void dropSlot(InvocationContext *ctx, int32_t slot) {}
bool slotHasValue(InvocationContext *ctx, int32_t slot) { return false; }
StringRef slotValue(InvocationContext *ctx, int32_t slot) { return noValue; }
void enterProcedureLevel(InvocationContext *ctx) {}
void leaveProcedureLevel(InvocationContext *ctx) {}
int classifySymbol(const char *name, size_t length) { return SYMBOL_NONE; }
bool lookupByName(InvocationContext *ctx, const char *name, size_t length, bool create, bool symbolic, int kind,
                  NameLookup *out) { return false; }
void setByName(InvocationContext *ctx, VariableEntry *entry, TailNode *node, StringRef value, int kind) {}
void dropByName(InvocationContext *ctx, VariableEntry *entry, TailNode *node, int kind) {}
void dropNameList(InvocationContext *ctx, StringRef list) {}
void exposeNameList(InvocationContext *ctx, StringRef list) {}
bool nextVariable(InvocationContext *ctx, StringRef *name, StringRef *value) { return false; }
TailNode *tailFind(InvocationContext *ctx, TailNode **root, const char *key, size_t length, bool create) { return nullptr; }
