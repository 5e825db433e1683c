// Placeholder until the screen is built.
import { NotYetAvailable } from "../unavailable/NotYetAvailable";

export function LoansPage() {
  return <NotYetAvailable />;
}
