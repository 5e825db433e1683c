// The error record every screen sees, its shape test, and the errors the front end makes itself.

export type ErrorKind = "VALIDATION" | "BUSINESS_RULE" | "INTEGRITY" | "ENVIRONMENT" | "UNEXPECTED";

export interface CommandErrorReply {
  kind: ErrorKind;
  code: string;
  messageKey: string;
  params: Record<string, string>;
}

const KINDS: ReadonlySet<string> = new Set(["VALIDATION", "BUSINESS_RULE", "INTEGRITY", "ENVIRONMENT", "UNEXPECTED"]);

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

export function isCommandErrorReply(value: unknown): value is CommandErrorReply {
  if (!isPlainObject(value)) return false;
  if (typeof value.kind !== "string" || !KINDS.has(value.kind)) return false;
  if (typeof value.code !== "string" || typeof value.messageKey !== "string") return false;
  const params = value.params;
  if (!isPlainObject(params)) return false;
  return Object.values(params).every((v) => typeof v === "string");
}

export type ClientErrorCode = "backend_unavailable" | "invalid_response" | "unexpected";

const CLIENT_KINDS: Record<ClientErrorCode, ErrorKind> = {
  backend_unavailable: "ENVIRONMENT",
  invalid_response: "UNEXPECTED",
  unexpected: "UNEXPECTED",
};

export function clientError(code: ClientErrorCode): CommandErrorReply {
  return { kind: CLIENT_KINDS[code], code, messageKey: `errors.${code}`, params: {} };
}

/** Anything a call was rejected with, as an error record; never throws. */
export function normaliseRejection(value: unknown): CommandErrorReply {
  return isCommandErrorReply(value) ? value : clientError("unexpected");
}

export function hasCode(error: unknown, code: string): boolean {
  return isCommandErrorReply(error) && error.code === code;
}
