// Idempotency keys of create forms: one random UUID per opened form, kept across failed submissions.
import { useState } from "react";

export function newIdempotencyKey(): string {
  return crypto.randomUUID();
}

/** The key lives as long as the form's component; a form opened anew mounts anew and draws a new key. */
export function useIdempotencyKey(): string {
  const [key] = useState(newIdempotencyKey);
  return key;
}
