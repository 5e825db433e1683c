// The centred status shown while the gates wait for their first answer: at the first start of a day the automatic
// backup holds the database meanwhile, and the status says so.
import { LoadingState } from "./databaseWait";

export function FullScreenLoading() {
  return (
    <div className="flex h-screen items-center justify-center px-6 text-center">
      <LoadingState wholeWindow />
    </div>
  );
}
