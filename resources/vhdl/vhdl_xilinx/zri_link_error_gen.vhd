--------------------------------------------------------------------------------
-- zri_link_error_gen: puts errors on the upstream link words for link
-- tests, driven by the VIO core vio_err_gen (created in the core's Vivado
-- project when the debug switch InsertVioErrGen is on): while run is set,
-- every period x time unit link words an error burst of length link words
-- inverts, in the 32-bit word chosen by block select, bit 0 (mode 0) or
-- every bit (mode 1). Time units: 0 one link word, 1 1024, 2 65536, 3
-- 1048576. Without g_ENABLE the words pass unchanged and no VIO exists.
--------------------------------------------------------------------------------
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

entity zri_link_error_gen is
   generic (
      g_ENABLE     : natural := 0;
      g_LINK_WORDS : natural := 2
   );
   port (
      clk      : in  std_logic;
      data_in  : in  std_logic_vector(32 * g_LINK_WORDS - 1 downto 0);
      data_out : out std_logic_vector(32 * g_LINK_WORDS - 1 downto 0)
   );
end entity zri_link_error_gen;

architecture rtl of zri_link_error_gen is
   component vio_err_gen
      port (
         clk        : in  std_logic;
         probe_out0 : out std_logic_vector(0 downto 0);
         probe_out1 : out std_logic_vector(0 downto 0);
         probe_out2 : out std_logic_vector(9 downto 0);
         probe_out3 : out std_logic_vector(1 downto 0);
         probe_out4 : out std_logic_vector(15 downto 0);
         probe_out5 : out std_logic_vector(3 downto 0)
      );
   end component;
begin

   g_off : if g_ENABLE = 0 generate
      data_out <= data_in;
   end generate;

   g_on : if g_ENABLE /= 0 generate
      signal run, mode    : std_logic_vector(0 downto 0);
      signal period       : std_logic_vector(9 downto 0);
      signal time_unit    : std_logic_vector(1 downto 0);
      signal burst_length : std_logic_vector(15 downto 0);
      signal block_select : std_logic_vector(3 downto 0);
      signal prescaler    : unsigned(19 downto 0) := (others => '0');
      signal periods      : unsigned(9 downto 0) := (others => '0');
      signal burst_left   : unsigned(15 downto 0) := (others => '0');
      signal output       : std_logic_vector(32 * g_LINK_WORDS - 1 downto 0) := (others => '0');
   begin
      u_vio : vio_err_gen
         port map (
            clk        => clk,
            probe_out0 => run,
            probe_out1 => mode,
            probe_out2 => period,
            probe_out3 => time_unit,
            probe_out4 => burst_length,
            probe_out5 => block_select
         );

      p_errors : process (clk)
         variable tick  : boolean;
         variable word  : natural;
         variable value : std_logic_vector(32 * g_LINK_WORDS - 1 downto 0);
      begin
         if rising_edge(clk) then
            case time_unit is
               when "00"   => tick := true;
               when "01"   => tick := prescaler(9 downto 0) = (9 downto 0 => '1');
               when "10"   => tick := prescaler(15 downto 0) = (15 downto 0 => '1');
               when others => tick := prescaler = (19 downto 0 => '1');
            end case;
            prescaler <= prescaler + 1;
            if run(0) = '0' then
               periods    <= (others => '0');
               burst_left <= (others => '0');
            elsif tick then
               if periods >= unsigned(period) then
                  periods    <= (others => '0');
                  burst_left <= unsigned(burst_length);
               else
                  periods <= periods + 1;
               end if;
            end if;
            value := data_in;
            if burst_left /= 0 then
               burst_left <= burst_left - 1;
               word := to_integer(unsigned(block_select)) mod g_LINK_WORDS;
               if mode(0) = '1' then
                  value(32 * word + 31 downto 32 * word) := not value(32 * word + 31 downto 32 * word);
               else
                  value(32 * word) := not value(32 * word);
               end if;
            end if;
            output <= value;
         end if;
      end process;

      data_out <= output;
   end generate;

end architecture rtl;
